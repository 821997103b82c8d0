# Edit distance and longest common subsequence of generated strings: 2-D dynamic programming.
seed = 4242


def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


def random_letter():
    return "ACGT"[next_random(4)]


# Mostly a shared base text with random changes, so the pairs are alike but not equal.
def mutate(base, changes):
    s = base
    for _ in range(changes):
        pos = next_random(len(s))
        if next_random(2) == 0:
            s = s[:pos] + random_letter() + s[pos + 1:]
        else:
            s = s[:pos] + random_letter() + s[pos:]
    return s


def edit_distance(a, b):
    n, m = len(a), len(b)
    previous = list(range(m + 1))
    current = [0] * (m + 1)
    for i in range(1, n + 1):
        current[0] = i
        ca = a[i - 1]
        for j in range(1, m + 1):
            cost = 0 if ca == b[j - 1] else 1
            current[j] = min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost)
        previous, current = current, previous
    return previous[m]


def longest_common_subsequence(a, b):
    n, m = len(a), len(b)
    table = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        row, below = table[i], table[i + 1]
        for j in range(m - 1, -1, -1):
            if a[i] == b[j]:
                row[j] = below[j + 1] + 1
            else:
                row[j] = max(below[j], row[j + 1])
    result = []
    i = j = 0
    while i < n and j < m:
        if a[i] == b[j]:
            result.append(a[i])
            i += 1
            j += 1
        elif table[i + 1][j] >= table[i][j + 1]:
            i += 1
        else:
            j += 1
    return "".join(result)


base = "".join(random_letter() for _ in range(300))
distances = lengths = 0
common = ""
for _ in range(36):
    a = mutate(base, 40)
    b = mutate(base, 40)
    distances += edit_distance(a, b)
    common = longest_common_subsequence(a, b)
    lengths += len(common)
print(f"distances {distances}, common lengths {lengths}")
print(f"last common {common[:60]}")
