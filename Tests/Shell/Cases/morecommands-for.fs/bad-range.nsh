for %a run (1 x)
  echo not run
endfor
