for %a in x
endfor extra
