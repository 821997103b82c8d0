-- Word frequencies of generated text: lines split into words, counted in a table, ranked.
local seed = 31337

local function next_random(range)
  seed = seed * 16807 % 2147483647
  return seed % range
end

local syllables = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pa", "do", "fu"}
local vocabulary = {}
for i = 1, 600 do
  local word = ""
  for _ = next_random(3), -1, -1 do word = word .. syllables[next_random(12) + 1] end
  vocabulary[i] = word
end

-- A sentence of twelve words, capitalised, with a few commas and a full stop.
local function sentence()
  local line = ""
  for n = 0, 11 do
    local word = vocabulary[next_random(next_random(600) + 1) + 1]
    if n == 0 then word = word:sub(1, 1):upper() .. word:sub(2)
    else line = line .. " " end
    line = line .. word
    if n < 11 and next_random(10) == 0 then line = line .. "," end
  end
  return line .. "."
end

local counts, distinct, words = {}, 0, 0
for _ = 1, 120000 do
  for word in sentence():lower():gmatch("[^ ,.]+") do
    local count = counts[word]
    if not count then
      count = 0
      distinct = distinct + 1
    end
    counts[word] = count + 1
    words = words + 1
  end
end

-- Rank: most frequent first, ties in alphabetical order.
local ranked = {}
for word in pairs(counts) do ranked[#ranked + 1] = word end
table.sort(ranked, function(a, b)
  if counts[a] ~= counts[b] then return counts[a] > counts[b] end
  return a < b
end)
print(words .. " words, " .. distinct .. " distinct")
for i = 1, 12 do print(ranked[i] .. " " .. counts[ranked[i]]) end
