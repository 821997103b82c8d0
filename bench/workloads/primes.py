def is_priem(x):
    if x < 2:
        return False
    if x < 4:
        return True
    if x % 2 == 0:
        return False
    i = 3
    while i * i <= x:
        if x % i == 0:
            return False
        i += 2
    return True


count = 0
last = 0
for a in range(2000001):
    if is_priem(a):
        count += 1
        last = a
print(str(count) + " primes, the last " + str(last))
