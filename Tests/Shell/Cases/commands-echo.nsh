echo
echo one   two "three  four"
@echo -off
echo
echo -5 +7
echo a ^# b # a comment
echo -on
echo echoed with its prompt
@echo -on
@echo -off
echo -off -on
echo echoed again
echo -x
