# The database password reaches the programs as a C++ string literal made of hex escapes, one per
# byte, so that quotes, backslashes, ";" and any other character arrive exactly as configured; the
# connection strings quote the value where it needs it. A control character (a line break, a tab)
# is refused: no one can type it where a password is asked.
#
# sondix_password_literal(<password> <out-var>) sets <out-var> to the literal, quotes included.
function(sondix_password_literal password out_var)
    string(HEX "${password}" hex)
    string(LENGTH "${hex}" hex_length)
    set(literal "")
    set(position 0)
    while(position LESS hex_length)
        string(SUBSTRING "${hex}" ${position} 2 byte)
        math(EXPR value "0x${byte}")
        if(value LESS 32 OR value EQUAL 127)
            message(FATAL_ERROR
                "SONDIX_DB_PASSWORD holds a control character (byte 0x${byte}); "
                "a password is typed text: use printable characters only.")
        endif()
        string(APPEND literal "\\x${byte}")
        math(EXPR position "${position} + 2")
    endwhile()
    set(${out_var} "\"${literal}\"" PARENT_SCOPE)
endfunction()
