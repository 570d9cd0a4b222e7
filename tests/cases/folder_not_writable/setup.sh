chmod a-w .
