for %a over x y
endfor
