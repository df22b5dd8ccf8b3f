-- The work of strings.kmv.
local total, hits, m = 0, 0, ""
for i = 0, 199999 do
  local s = "id-" .. i .. "-" .. (i * 7)
  total = total + #s
  if string.find(s, "9", 1, true) then hits = hits + 1 end
  m = string.sub(s, 4, 7)
end
print(total .. " " .. hits .. " " .. m)
