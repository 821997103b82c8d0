local sum, odd = 0, 0
for i = 0, 50000000 - 1 do
  sum = sum + i % 7
  odd = odd + i % 2
  sum = sum - odd % 3
end
print(sum)
print(odd)
