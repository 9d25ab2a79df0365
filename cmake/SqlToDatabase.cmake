# cmake -DSQLITE3=... -DSCRIPT=... -DDATABASE=... -P SqlToDatabase.cmake
execute_process(COMMAND "${SQLITE3}" -bail "${DATABASE}"
    INPUT_FILE "${SCRIPT}"
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    file(REMOVE "${DATABASE}")
    message(FATAL_ERROR "${SCRIPT}: ${errors}")
endif()
