-- The work of arrays.kmv (Lua's tables count from 1).
local n = tonumber(arg[1]) or 100000
local a = {}
for i = 0, n - 1 do a[i + 1] = (i * 7919) % 1009 end
if arg[2] == nil then
  local s = 0
  for i = 1, n do s = s + a[i] end
  table.sort(a)
  print(s .. " " .. a[1] .. " " .. a[n])
else
  print(n - 1)
end
