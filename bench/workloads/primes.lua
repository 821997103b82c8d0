local function is_priem(x)
  if x < 2 then return false end
  if x < 4 then return true end
  if x % 2 == 0 then return false end
  local i = 3
  while i * i <= x do
    if x % i == 0 then return false end
    i = i + 2
  end
  return true
end

local count, last = 0, 0
for a = 0, 2000000 do
  if is_priem(a) then
    count = count + 1
    last = a
  end
end
print(count .. " primes, the last " .. last)
