-- The loop of counting_loop.kmv: globals, as script variables are.
i = 0
a = {}
for n = 1, 3000000 do
  i = i + 1
  a[1] = i
end
print(i)
