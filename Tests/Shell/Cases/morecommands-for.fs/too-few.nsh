for %a
endfor
