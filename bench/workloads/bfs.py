# Breadth-first search over a random maze: a deque, shortest paths from several starts.
from collections import deque

seed = 2024


def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


width, height = 300, 200
STEPS = ((1, 0), (-1, 0), (0, 1), (0, -1))


# Distances from one cell to every cell it reaches, -1 where it cannot go.
def distances_from(start):
    distance = [-1] * (width * height)
    distance[start] = 0
    queue = deque([start])
    while queue:
        cell = queue.popleft()
        y, x = divmod(cell, width)
        for dx, dy in STEPS:
            nx, ny = x + dx, y + dy
            if 0 <= nx < width and 0 <= ny < height:
                nxt = ny * width + nx
                if walls[nxt] == 0 and distance[nxt] < 0:
                    distance[nxt] = distance[cell] + 1
                    queue.append(nxt)
    return distance


walls = [1 if next_random(100) < 28 else 0 for _ in range(width * height)]
total = 0
for start in range(48):
    i = next_random(width * height)
    while walls[i] == 1:
        i = next_random(width * height)
    distance = distances_from(i)
    reachable = [d for d in distance if d >= 0]
    total += sum(reachable)
    if start % 8 == 0:
        print(f"start {start}: {len(reachable)} cells, farthest {max(reachable)}, total {sum(reachable)}")
print(f"all starts: total {total}")
