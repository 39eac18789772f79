TEXT LOOP AND ENDL
TXT3 Outside a loop the macro waits for Enter before each further line.
LOOP
TXT4 This line and the next run at once: they stand between LOOP and ENDL.
TXT5 ENDL ends the run of lines without a pause.
ENDL
TXT6 After ENDL the macro waits again: Enter goes on, any other key stops.
TEXT END OF THE LOOP EXAMPLE
