-- Edit distance and longest common subsequence of generated strings: 2-D dynamic programming.
local seed = 4242

local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

local function random_letter()
  local k = next_random(4) + 1
  return ("ACGT"):sub(k, k)
end

-- Mostly a shared base text with random changes, so the pairs are alike but not equal.
local function mutate(base, changes)
  local s = base
  for _ = 1, changes do
    local pos = next_random(#s)
    if next_random(2) == 0 then
      s = s:sub(1, pos) .. random_letter() .. s:sub(pos + 2)
    else
      s = s:sub(1, pos) .. random_letter() .. s:sub(pos + 1)
    end
  end
  return s
end

local function edit_distance(a, b)
  local n, m = #a, #b
  local previous, current = {}, {}
  for j = 0, m do previous[j] = j end
  for i = 1, n do
    current[0] = i
    local ca = a:byte(i)
    for j = 1, m do
      local cost = 1
      if ca == b:byte(j) then cost = 0 end
      current[j] = math.min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost)
    end
    previous, current = current, previous
  end
  return previous[m]
end

local function longest_common_subsequence(a, b)
  local n, m = #a, #b
  local table_ = {}
  for i = 1, n + 1 do
    local row = {}
    for j = 1, m + 1 do row[j] = 0 end
    table_[i] = row
  end
  for i = n, 1, -1 do
    local row, below = table_[i], table_[i + 1]
    for j = m, 1, -1 do
      if a:byte(i) == b:byte(j) then row[j] = below[j + 1] + 1
      else row[j] = math.max(below[j], row[j + 1]) end
    end
  end
  local result = {}
  local i, j = 1, 1
  while i <= n and j <= m do
    if a:byte(i) == b:byte(j) then
      result[#result + 1] = a:sub(i, i)
      i = i + 1
      j = j + 1
    elseif table_[i + 1][j] >= table_[i][j + 1] then i = i + 1
    else j = j + 1 end
  end
  return table.concat(result)
end

local letters = {}
for k = 1, 300 do letters[k] = random_letter() end
local base = table.concat(letters)
local distances, lengths, common = 0, 0, ""
for _ = 1, 36 do
  local a = mutate(base, 40)
  local b = mutate(base, 40)
  distances = distances + edit_distance(a, b)
  common = longest_common_subsequence(a, b)
  lengths = lengths + #common
end
print("distances " .. distances .. ", common lengths " .. lengths)
print("last common " .. common:sub(1, 60))
