-- Batches the grammar check must reject, each for its own reason (the test counts them).
CREATE TABLE [dbo].[fine] ([id] int NOT NULL);
GO
CREATE TABLE [dbo].[broken] ([id] int NOT NULL,, [name] nvarchar(10) NULL);
GO
PRINT N'a string never closed;
GO
SELECT 1 AS [a bracketed name never closed;
GO
/* a comment never closed
SELECT 1;
GO
SELECT 1 AS [aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa];
GO
-- An allowance (WITH NOCHECK) rewritten away still leaves the broken expression to reject.
ALTER TABLE [dbo].[fine] WITH NOCHECK ADD CONSTRAINT [ck_fine] CHECK ([id] > );
GO
SET NOEXEC ON;
GO
