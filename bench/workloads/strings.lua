local digits = "0123456789"
local total = 0
for round = 0, 60000 - 1 do
  local text = ""
  for k = 0, 99 do
    local d = (k + round) % 10
    text = text .. "w" .. digits:sub(d + 1, d + 1) .. " "
  end
  text = text:gsub("w7", "seven")
  local pos, found = 1, 0
  while true do
    pos = text:find("seven", pos, true)
    if not pos then break end
    found = found + 1
    pos = pos + 5
  end
  total = total + found + #text:sub(51, 80) + ((text:find("w3 w4", 1, true) or 0) - 1)
end
print(total)
