# Permutations by recursive swapping, and the queens puzzle by backtracking over columns.
n = 9
perm = list(range(n))
count = derangements = ascents = 0


def visit():
    global count, derangements, ascents
    count += 1
    if all(perm[i] != i for i in range(n)):
        derangements += 1
    ascents += sum(1 for i in range(1, n) if perm[i] > perm[i - 1])


def permute(k):
    if k == n:
        visit()
        return
    for i in range(k, n):
        perm[k], perm[i] = perm[i], perm[k]
        permute(k + 1)
        perm[k], perm[i] = perm[i], perm[k]


# Places one queen per row; the columns and both diagonals in use are marked.
def queens(size):
    columns = [False] * size
    rising = [False] * (2 * size)
    falling = [False] * (2 * size)
    solutions = 0

    def place(row):
        nonlocal solutions
        if row == size:
            solutions += 1
            return
        for column in range(size):
            if columns[column] or rising[row + column] or falling[row - column + size]:
                continue
            columns[column] = rising[row + column] = falling[row - column + size] = True
            place(row + 1)
            columns[column] = rising[row + column] = falling[row - column + size] = False

    place(0)
    return solutions


permute(0)
print(f"{count} permutations, {derangements} derangements, {ascents} ascents")
for size in range(4, 13):
    print(f"{size} queens: {queens(size)} solutions")
