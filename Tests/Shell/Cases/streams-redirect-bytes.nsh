echo abc > fs0:\u.txt
echo abc >a fs0:\a.txt
echo more >>a fs0:\a.txt
echo def >> fs0:\u.txt
echo hello >v out
echo [%out%]
echo x >>v out
echo [%out%]
echo gone > NUL
echo gone >a NUL
echo end
