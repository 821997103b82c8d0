# Quicksort of a large generated array and insertion sort of many small ones.
seed = 12345


# Park-Miller minimal standard generator: the products stay exact in a double.
def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


def random_array(n, limit):
    return [next_random(limit) for _ in range(n)]


def quicksort(a):
    def sort(lo, hi):
        while lo < hi:
            pivot = a[(lo + hi) // 2]
            i, j = lo, hi
            while i <= j:
                while a[i] < pivot:
                    i += 1
                while a[j] > pivot:
                    j -= 1
                if i <= j:
                    a[i], a[j] = a[j], a[i]
                    i += 1
                    j -= 1
            # Recurse into the smaller side, loop over the larger one.
            if j - lo < hi - i:
                sort(lo, j)
                lo = i
            else:
                sort(i, hi)
                hi = j
    sort(0, len(a) - 1)
    return a


def insertion_sort(a):
    for i in range(1, len(a)):
        v = a[i]
        j = i - 1
        while j >= 0 and a[j] > v:
            a[j + 1] = a[j]
            j -= 1
        a[j + 1] = v
    return a


# Fails loudly rather than printing a checksum of an unsorted array.
def checksum(a):
    total = 0
    for i in range(len(a)):
        if i > 0 and a[i - 1] > a[i]:
            return -1
        total = (total * 31 + a[i]) % 1000000007
    return total


big = quicksort(random_array(400000, 1000000))
print(f"quicksort {checksum(big)} median {big[200000]}")
total = 0
for _ in range(100):
    small = insertion_sort(random_array(1500, 10000))
    total = (total + checksum(small)) % 1000000007
print(f"insertion sort {total}")
