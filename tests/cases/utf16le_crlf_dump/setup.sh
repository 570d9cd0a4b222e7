# As Windows PowerShell 5.1 writes `gmx dump ... > dump.txt`: UTF-16LE with its byte-order mark,
# CR LF line ends; and a character beyond ASCII (U+00C5) in the first line.
{ printf '\377\376'; sed -e '1s/^/\xc5/' -e 's/$/\r/' dump.txt | iconv -f latin1 -t UTF-16LE; } >dump.utf16
mv dump.utf16 dump.txt
