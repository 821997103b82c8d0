# Binary search over a sorted array: membership tests and range counts for generated queries.
from bisect import bisect_left

seed = 8675309


def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


n = 200000
values = []
last = 0
for _ in range(n):
    last += 1 + next_random(10)
    values.append(last)
hits = positions = in_range = 0
for _ in range(300000):
    key = next_random(last + 1)
    pos = bisect_left(values, key)
    if pos < n and values[pos] == key:
        hits += 1
        positions = (positions + pos) % 1000000007
    low = next_random(last + 1)
    in_range += bisect_left(values, low + 1000) - bisect_left(values, low)
print(f"largest {last}, hits {hits}, positions {positions}")
print(f"values in ranges {in_range}")
