count = 0
for _ in range(3):
    n = 4000000
    flags = [1] * (n + 1)
    flags[0] = 0
    flags[1] = 0
    i = 2
    while i * i <= n:
        if flags[i]:
            for j in range(i * i, n + 1, i):
                flags[j] = 0
        i += 1
    count = 0
    for k in range(n + 1):
        count += flags[k]
print(count)
