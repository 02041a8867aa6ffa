@echo -off
fs0:
for %a in al*.txt be?a.log *.none
  echo file %a
endfor
for %a in "a b" c ""
  echo element [%a]
endfor
for %n run (1 10 2)
  echo odd %n
endfor
for %n run (3 1)
  echo down %n
endfor
for %n run (-2 2 2)
  echo signed %n
endfor
for %n run ( 0x10   0x11 )
  echo hex %n
endfor
for %n run (1 3 -1)
  echo never
endfor
for %n run (1 5 0)
  echo never
endfor
for %x in 1 2
  for %y run (1 2)
    echo nested %x.%y
  endfor
  echo outer %x
endfor
echo after [%n] [%x]
:again
for %g in p q
  echo entered %g
  if exist done.txt then
    goto finish
  endif
  echo x > done.txt
  goto again
endfor
:finish
for %c in bad-range bad-var bad-form bad-digits bad-long no-endfor no-for too-few endfor-extra
  echo case %c
  fs0:\%c.nsh
endfor
endfor
