for %a in x y
  echo not run
