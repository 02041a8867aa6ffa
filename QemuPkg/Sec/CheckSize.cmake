# cmake -DFILE=path -DSIZE=bytes -P CheckSize.cmake: fails unless FILE has
# exactly SIZE bytes.
file(SIZE ${FILE} Actual)
if(NOT Actual EQUAL SIZE)
  message(FATAL_ERROR "${FILE} is ${Actual} bytes, not ${SIZE}")
endif()
