total = 0
odd = 0
for i in range(50000000):
    total += i % 7
    odd += i % 2
    total -= odd % 3
print(total)
print(odd)
