def run(n):
    count = 0
    acc = 0

    def step(v):
        nonlocal acc, count
        acc += v % 3
        count += 1
        if acc > count:
            acc -= count

    for i in range(n):
        step(i)
    return acc * 1000000 + count


print(run(50000000))
