-- The same work as compute.vms, for lua5.4.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local acc = 0
for i = 0, 1999999 do
  acc = (((acc + i) << 1) & 1048575) + (i >> 3)
end
print(acc, fib(22))
