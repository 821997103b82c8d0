-- Permutations by recursive swapping, and the queens puzzle by backtracking over columns.
local n = 9
local perm = {}
local count, derangements, ascents = 0, 0, 0

local function visit()
  local fixed = 0
  count = count + 1
  for i = 1, n do
    if perm[i] == i then fixed = fixed + 1 end
    if i > 1 and perm[i] > perm[i - 1] then ascents = ascents + 1 end
  end
  if fixed == 0 then derangements = derangements + 1 end
end

local function permute(k)
  if k > n then
    visit()
    return
  end
  for i = k, n do
    perm[k], perm[i] = perm[i], perm[k]
    permute(k + 1)
    perm[k], perm[i] = perm[i], perm[k]
  end
end

-- Places one queen per row; the columns and both diagonals in use are marked.
local function queens(size)
  local columns, rising, falling = {}, {}, {}
  for i = 1, 2 * size do columns[i], rising[i], falling[i] = false, false, false end
  local solutions = 0
  local function place(row)
    if row > size then
      solutions = solutions + 1
      return
    end
    for column = 1, size do
      if not (columns[column] or rising[row + column] or falling[row - column + size]) then
        columns[column], rising[row + column], falling[row - column + size] = true, true, true
        place(row + 1)
        columns[column], rising[row + column], falling[row - column + size] = false, false, false
      end
    end
  end
  place(1)
  return solutions
end

for i = 1, n do perm[i] = i end
permute(1)
print(count .. " permutations, " .. derangements .. " derangements, " .. ascents .. " ascents")
for size = 4, 12 do print(size .. " queens: " .. queens(size) .. " solutions") end
