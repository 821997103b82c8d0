-- Binary search over a sorted array: membership tests and range counts for generated queries.
local seed = 8675309

local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

-- The first position whose value is at least key (one past the end when there is none).
local function lower_bound(values, key)
  local lo, hi = 1, #values + 1
  while lo < hi do
    local mid = math.floor((lo + hi) / 2)
    if values[mid] < key then lo = mid + 1 else hi = mid end
  end
  return lo
end

local n = 200000
local values, last = {}, 0
for i = 1, n do
  last = last + 1 + next_random(10)
  values[i] = last
end
local hits, positions, in_range = 0, 0, 0
for _ = 1, 300000 do
  local key = next_random(last + 1)
  local pos = lower_bound(values, key)
  if pos <= n and values[pos] == key then
    hits = hits + 1
    positions = (positions + pos - 1) % 1000000007
  end
  local low = next_random(last + 1)
  in_range = in_range + lower_bound(values, low + 1000) - lower_bound(values, low)
end
print("largest " .. last .. ", hits " .. hits .. ", positions " .. positions)
print("values in ranges " .. in_range)
