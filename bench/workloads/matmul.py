def matrix(n, seed):
    return [[(i * j + seed) % 10 for j in range(n)] for i in range(n)]


n = 400
a = matrix(n, 1)
b = matrix(n, 2)
c = [[0] * n for _ in range(n)]
for i in range(n):
    for j in range(n):
        s = 0
        for k in range(n):
            s += a[i][k] * b[k][j]
        c[i][j] = s
total = 0
for i in range(n):
    for j in range(n):
        total += c[i][j]
print(total)
print(c[n - 1][n - 1])
