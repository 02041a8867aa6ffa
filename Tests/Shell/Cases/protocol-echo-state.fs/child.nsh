echo in child
@echo -on
echo child on
