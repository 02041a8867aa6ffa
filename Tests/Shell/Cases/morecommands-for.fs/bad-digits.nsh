for %a run (1 12ab)
  echo not run
endfor
