@echo -off
for %a in x y
  echo outer %a
  for %a in 1 2
    echo inner %a
  endfor
  echo after %a
endfor
for %b run (1 3)
  for %b in p q
    echo %b
  endfor
endfor
