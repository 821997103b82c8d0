local count = 0
for round = 1, 3 do
  local n = 4000000
  local flags = {}
  for k = 1, n + 1 do flags[k] = 1 end
  flags[1] = 0
  flags[2] = 0
  local i = 2
  while i * i <= n do
    if flags[i + 1] == 1 then
      for j = i * i, n, i do flags[j + 1] = 0 end
    end
    i = i + 1
  end
  count = 0
  for k = 1, n + 1 do count = count + flags[k] end
end
print(count)
