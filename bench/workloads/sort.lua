-- Quicksort of a large generated array and insertion sort of many small ones.
local seed = 12345

-- Park-Miller minimal standard generator: the products stay exact in a double.
local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

local function random_array(n, range)
  local a = {}
  for i = 1, n do a[i] = next_random(range) end
  return a
end

local function quicksort(a)
  local function sort(lo, hi)
    while lo < hi do
      local pivot = a[math.floor((lo + hi) / 2)]
      local i, j = lo, hi
      while i <= j do
        while a[i] < pivot do i = i + 1 end
        while a[j] > pivot do j = j - 1 end
        if i <= j then
          a[i], a[j] = a[j], a[i]
          i = i + 1
          j = j - 1
        end
      end
      -- Recurse into the smaller side, loop over the larger one.
      if j - lo < hi - i then
        sort(lo, j)
        lo = i
      else
        sort(i, hi)
        hi = j
      end
    end
  end
  sort(1, #a)
  return a
end

local function insertion_sort(a)
  for i = 2, #a do
    local v = a[i]
    local j = i - 1
    while j >= 1 and a[j] > v do
      a[j + 1] = a[j]
      j = j - 1
    end
    a[j + 1] = v
  end
  return a
end

-- Fails loudly rather than printing a checksum of an unsorted array.
local function checksum(a)
  local sum = 0
  for i = 1, #a do
    if i > 1 and a[i - 1] > a[i] then return -1 end
    sum = (sum * 31 + a[i]) % 1000000007
  end
  return sum
end

local big = quicksort(random_array(400000, 1000000))
print("quicksort " .. checksum(big) .. " median " .. big[200001])
local total = 0
for _ = 1, 100 do
  local small = insertion_sort(random_array(1500, 10000))
  total = (total + checksum(small)) % 1000000007
end
print("insertion sort " .. total)
