test -d dump.txt && [ "$(cat charge.txt)" = "old table" ]
