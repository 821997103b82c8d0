-- Orders as CSV text with quoted fields: each line generated, split into fields, parsed and summed.
local seed = 99991

local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

local surnames = {"Smith", "Jones", "Garcia", "Novak", "Kowalski", "Jensen", "Rossi", "Dubois"}
local given = {"Anna", "Ben", "Carla", "Dev", "Eva", "Frank", "Gita", "Hugo"}
local regions = {"north", "south", "east", "west", "central"}
local products = {"bolt", "nut", "washer", "gear", "spring", "hinge"}

local function order_line(id)
  local cents = 50 + next_random(5000)
  local price = string.format("%d.%02d", math.floor(cents / 100), cents % 100)
  return id .. ',"' .. surnames[next_random(8) + 1] .. ", " .. given[next_random(8) + 1] .. '",' ..
    regions[next_random(5) + 1] .. "," .. products[next_random(6) + 1] .. "," .. (1 + next_random(20)) .. "," .. price
end

-- Fields are separated by commas; a field in quotes may hold commas itself.
local function split_fields(line)
  local fields, start, n = {}, 1, #line
  while start <= n do
    if line:sub(start, start) == '"' then
      local finish = line:find('"', start + 1, true)
      fields[#fields + 1] = line:sub(start + 1, finish - 1)
      start = finish + 2
    else
      local finish = line:find(",", start, true) or n + 1
      fields[#fields + 1] = line:sub(start, finish - 1)
      start = finish + 1
    end
  end
  return fields
end

local function money(cents)
  return string.format("%d.%02d", math.floor(cents / 100), cents % 100)
end

local orders, units, revenue, region_index = {}, {}, {}, {}
for r, name in ipairs(regions) do
  orders[r], units[r], revenue[r], region_index[name] = 0, 0, 0, r
end
local smiths, longest = 0, 0
for id = 1, 300000 do
  local fields = split_fields(order_line(id))
  local r = region_index[fields[3]]
  local quantity = tonumber(fields[5])
  local cents = math.floor(tonumber(fields[6]) * 100 + 0.5)
  orders[r] = orders[r] + 1
  units[r] = units[r] + quantity
  revenue[r] = revenue[r] + quantity * cents
  if fields[2]:find("Smith,", 1, true) == 1 then smiths = smiths + 1 end
  longest = math.max(longest, #fields[2])
end
for r, name in ipairs(regions) do
  print(name .. ": " .. orders[r] .. " orders, " .. units[r] .. " units, " .. money(revenue[r]))
end
print("Smiths " .. smiths .. ", longest name " .. longest)
