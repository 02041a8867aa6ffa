for %a run (1 1234567)
endfor
