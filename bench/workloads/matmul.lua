local function matrix(n, seed)
  local m = {}
  for i = 0, n - 1 do
    local row = {}
    for j = 0, n - 1 do row[j + 1] = (i * j + seed) % 10 end
    m[i + 1] = row
  end
  return m
end

local n = 400
local a = matrix(n, 1)
local b = matrix(n, 2)
local c = {}
for i = 1, n do
  local row = {}
  for j = 1, n do row[j] = 0 end
  c[i] = row
end
for i = 1, n do
  for j = 1, n do
    local s = 0
    for k = 1, n do s = s + a[i][k] * b[k][j] end
    c[i][j] = s
  end
end
local total = 0
for i = 1, n do
  for j = 1, n do total = total + c[i][j] end
end
print(total)
print(c[n][n])
