local function run(n)
  local count, acc = 0, 0
  local function step(v)
    acc = acc + v % 3
    count = count + 1
    if acc > count then acc = acc - count end
  end
  for i = 0, n - 1 do step(i) end
  return acc * 1000000 + count
end

print(run(50000000))
