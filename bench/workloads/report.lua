-- A sales report: generated monthly figures totalled and laid out in padded, formatted columns.
local seed = 5551212

local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

-- Digits in groups of three: 1234567 is "1,234,567".
local function with_separators(n)
  local digits = tostring(n)
  local result = digits:reverse():gsub("(%d%d%d)", "%1,"):reverse()
  if result:sub(1, 1) == "," then result = result:sub(2) end
  return result
end

local function money(cents)
  return string.format("%s.%02d", with_separators(math.floor(cents / 100)), cents % 100)
end

-- A share in tenths of a percent, rounded: "12.3%".
local function percent(part, whole)
  local tenths = math.floor(part * 1000 / whole + 0.5)
  return string.format("%d.%d%%", math.floor(tenths / 10), tenths % 10)
end

local months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}
local syllables = {"an", "bel", "cor", "dia", "ed", "fin", "gar", "hol", "isa", "jon", "kel", "lu"}
local people = 400
local names = {}
for i = 1, people do
  local name = ""
  for _ = 1, 2 + next_random(2) do name = name .. syllables[next_random(12) + 1] end
  names[i] = name:sub(1, 1):upper() .. name:sub(2)
end

local function report(sales)
  local totals, grand = {}, 0
  for i = 1, people do
    local total = 0
    for m = 1, 12 do total = total + sales[i][m] end
    totals[i] = total
    grand = grand + total
  end
  local lines = {string.format("%-16s%18s%6s%8s", "Name", "Total", "Best", "Share"), string.rep("-", 48)}
  for i = 1, people do
    local row, best = sales[i], 1
    for m = 2, 12 do if row[m] > row[best] then best = m end end
    lines[#lines + 1] = string.format("%-16s%18s%6s%8s", names[i], money(totals[i]), months[best],
      percent(totals[i], grand))
  end
  lines[#lines + 1] = string.format("%-16s%18s", "All", money(grand))
  return table.concat(lines, "\n") .. "\n"
end

local sales = {}
for i = 1, people do sales[i] = {} end
local characters, text = 0, ""
for _ = 1, 800 do
  for i = 1, people do
    for m = 1, 12 do sales[i][m] = next_random(5000000) end
  end
  text = report(sales)
  characters = characters + #text
end
print(text:sub(1, 49 * 6 - 1))
print(text:sub(#text - 34, #text - 1))
print(characters .. " characters")
