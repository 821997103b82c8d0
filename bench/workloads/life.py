# A cellular automaton: the game of life on a wrapping grid, stepped from a random start.
seed = 777


def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


width, height = 120, 80


def step(grid):
    nxt = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            neighbours = 0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    if dx != 0 or dy != 0:
                        neighbours += grid[(y + dy + height) % height][(x + dx + width) % width]
            if neighbours == 3 or (neighbours == 2 and grid[y][x] == 1):
                nxt[y][x] = 1
    return nxt


def population(grid):
    return sum(sum(row) for row in grid)


grid = [[0] * width for _ in range(height)]
for y in range(height):
    for x in range(width):
        if next_random(100) < 30:
            grid[y][x] = 1
for generation in range(1, 151):
    grid = step(grid)
    if generation % 30 == 0:
        print(f"generation {generation}: {population(grid)} alive")
for y in range(8):
    print("".join("#" if grid[y][x] == 1 else "." for x in range(40)))
