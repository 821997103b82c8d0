-- Breadth-first search over a random maze: a queue in a table, shortest paths from several starts.
local seed = 2024

local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

local width, height = 300, 200
local walls = {}
local dx = {1, -1, 0, 0}
local dy = {0, 0, 1, -1}

-- Distances from one cell to every cell it reaches, -1 where it cannot go.
local function distances_from(start)
  local distance = {}
  for i = 0, width * height - 1 do distance[i] = -1 end
  local queue = {start}
  distance[start] = 0
  local head, tail = 1, 1
  while head <= tail do
    local cell = queue[head]
    head = head + 1
    local x = cell % width
    local y = math.floor(cell / width)
    for k = 1, 4 do
      local nx, ny = x + dx[k], y + dy[k]
      if nx >= 0 and ny >= 0 and nx < width and ny < height then
        local next = ny * width + nx
        if walls[next] == 0 and distance[next] < 0 then
          distance[next] = distance[cell] + 1
          tail = tail + 1
          queue[tail] = next
        end
      end
    end
  end
  return distance
end

for i = 0, width * height - 1 do
  if next_random(100) < 28 then walls[i] = 1 else walls[i] = 0 end
end
local all = 0
for start = 0, 47 do
  local i = next_random(width * height)
  while walls[i] == 1 do i = next_random(width * height) end
  local distance = distances_from(i)
  local reached, farthest, total = 0, 0, 0
  for cell = 0, width * height - 1 do
    local d = distance[cell]
    if d >= 0 then
      reached = reached + 1
      total = total + d
      farthest = math.max(farthest, d)
    end
  end
  all = all + total
  if start % 8 == 0 then
    print("start " .. start .. ": " .. reached .. " cells, farthest " .. farthest .. ", total " .. total)
  end
end
print("all starts: total " .. all)
