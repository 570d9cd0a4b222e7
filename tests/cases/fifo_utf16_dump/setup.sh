# dump.txt a FIFO that a writer fills with the dump as Windows PowerShell 5.1 writes it
# (UTF-16LE with its byte-order mark, CR LF line ends, a character beyond ASCII in the first
# line), as utf16le_crlf_dump holds it in a file.
{ printf '\377\376'; sed -e '1s/^/\xc5/' -e 's/$/\r/' dump.txt | iconv -f latin1 -t UTF-16LE; } >dump.bytes
rm dump.txt
mkfifo dump.txt
timeout 60 sh -c 'exec cat dump.bytes >dump.txt' </dev/null >/dev/null 2>&1 &
