-- Recursive fib(n): n is the first argument, 25 when none is given.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
print(fib(tonumber(arg[1]) or 25))
