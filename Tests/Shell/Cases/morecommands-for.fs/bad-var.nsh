for %ab in x
endfor
