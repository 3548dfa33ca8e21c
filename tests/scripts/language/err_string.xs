Print "unterminated
