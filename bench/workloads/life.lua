-- A cellular automaton: the game of life on a wrapping grid, stepped from a random start.
local seed = 777

local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

local width, height = 120, 80

local function new_grid()
  local grid = {}
  for y = 0, height - 1 do
    local row = {}
    for x = 0, width - 1 do row[x] = 0 end
    grid[y] = row
  end
  return grid
end

local function step(grid)
  local next = new_grid()
  for y = 0, height - 1 do
    for x = 0, width - 1 do
      local neighbours = 0
      for dy = -1, 1 do
        for dx = -1, 1 do
          if dx ~= 0 or dy ~= 0 then
            neighbours = neighbours + grid[(y + dy + height) % height][(x + dx + width) % width]
          end
        end
      end
      if neighbours == 3 or (neighbours == 2 and grid[y][x] == 1) then next[y][x] = 1 end
    end
  end
  return next
end

local function population(grid)
  local count = 0
  for y = 0, height - 1 do
    for x = 0, width - 1 do count = count + grid[y][x] end
  end
  return count
end

local grid = new_grid()
for y = 0, height - 1 do
  for x = 0, width - 1 do
    if next_random(100) < 30 then grid[y][x] = 1 end
  end
end
for generation = 1, 150 do
  grid = step(grid)
  if generation % 30 == 0 then
    print("generation " .. generation .. ": " .. population(grid) .. " alive")
  end
end
for y = 0, 7 do
  local row = {}
  for x = 0, 39 do
    if grid[y][x] == 1 then row[#row + 1] = "#" else row[#row + 1] = "." end
  end
  print(table.concat(row))
end
